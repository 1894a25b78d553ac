# Sourced: makes a throwaway Wine prefix for this run and removes it on exit.
export WINEDEBUG=-all
export WINEPREFIX="$(mktemp -d /tmp/lumo-wine.XXXXXX)"
export WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >/dev/null 2>&1
cleanup_wine_prefix() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
}
trap cleanup_wine_prefix EXIT
