#!/usr/bin/env bash
# Fetches Debian's source package of PCRE2 and unpacks it with Debian's
# patches applied, then prints the path of the unpacked tree. A second run
# finds the tree and only prints its path. The source is of the installed
# libpcre2-dev's version when the archive serves it, else of the release's.
#
# apt runs in a private directory of its own (sources, lists, cache, status),
# with source entries derived from the machine's own Debian entries, so the
# system's apt configuration is only read, never changed.
# The tree is build/pcre2-source/pcre2, once per clone.
set -euo pipefail
cd "$(dirname "$0")/.."
release_version=10.42-1
directory="$(pwd)/build/pcre2-source"
tree="$directory/pcre2"

command -v dpkg-source >/dev/null || { echo "pcre2-source: dpkg-source is missing (dpkg-dev; see scripts/setup.sh)" >&2; exit 1; }
mkdir -p "$directory"
# Both Windows builds may configure at once.
exec 9>"$directory/.lock"
flock 9
if [ -f "$tree/.unpacked" ]; then
  echo "$tree"
  exit 0
fi

# Every entry of type deb in the deb822 files, and every deb line of the
# one-line files, as a deb-src entry of the same archive, suites, components
# and key.
source_entries() {
  local file
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    awk '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && enabled != "no" && uris != "")
          printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s\n%s\n", uris, suites, components,
                 (signed != "" ? "Signed-By: " signed "\n" : "")
        types = uris = suites = components = signed = enabled = field = ""
      }
      /^#/ { next }
      /^[ \t]*$/ { flush(); next }
      # A continuation line: more words of a list, or a line of a key given in place.
      /^[ \t]/ {
        if (field == "signed-by") signed = signed "\n" $0
        else if (field == "uris") uris = uris " " $0
        else if (field == "suites") suites = suites " " $0
        else if (field == "components") components = components " " $0
        next
      }
      {
        field = tolower($1); sub(/:$/, "", field); value = $0; sub(/^[^:]*:[ \t]*/, "", value)
        if (field == "types") types = value
        else if (field == "uris") uris = value
        else if (field == "suites") suites = value
        else if (field == "components") components = value
        else if (field == "signed-by") signed = value
        else if (field == "enabled") enabled = tolower(value)
      }
      END { flush() }
    ' "$file"
  done
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] || continue
    sed -n 's/^[ \t]*deb[ \t]/deb-src /p' "$file"
  done
}

apt_directory="$directory/apt"
mkdir -p "$apt_directory/sources.list.d" "$apt_directory/lists/partial" "$apt_directory/cache/archives/partial"
: >"$apt_directory/status"
: >"$apt_directory/sources.list"
entries="$(source_entries)"
# One-line entries go to the one-line list, deb822 ones to a .sources file.
grep '^deb-src ' <<<"$entries" >"$apt_directory/sources.list" || true
grep -v '^deb-src ' <<<"$entries" >"$apt_directory/sources.list.d/debian.sources" || true

apt_options=(
  -o Dir::Etc::SourceList="$apt_directory/sources.list"
  -o Dir::Etc::SourceParts="$apt_directory/sources.list.d"
  -o Dir::State::Lists="$apt_directory/lists"
  -o Dir::State::status="$apt_directory/status"
  -o Dir::Cache="$apt_directory/cache"
  # The private directory need not be readable by apt's download user.
  -o APT::Sandbox::User=root
)
echo "pcre2-source: reading the source indexes of the machine's Debian archives" >&2
apt-get "${apt_options[@]}" -qq update >&2

installed_version="$(dpkg-query -W -f='${source:Version}' libpcre2-dev 2>/dev/null || true)"
download="$directory/download"
rm -rf "$download" "$directory/fetch.log"
mkdir -p "$download"
# apt's own messages of a version it cannot fetch are shown only when no version can be.
fetched=""
for version in $installed_version $release_version; do
  echo "pcre2-source: fetching the source of pcre2 $version" >&2
  if (cd "$download" && apt-get "${apt_options[@]}" -qq source --download-only "pcre2=$version") \
      >>"$directory/fetch.log" 2>&1; then
    fetched="$version"
    break
  fi
  echo "pcre2-source: the archives do not serve the source of pcre2 $version" >&2
done
if [ -z "$fetched" ]; then
  cat "$directory/fetch.log" >&2
  echo "pcre2-source: the archives serve neither pcre2 ${installed_version:-(not installed)} nor $release_version" >&2
  exit 1
fi

# Unpacked beside the download, where dpkg-source also leaves a link to the
# upstream tarball, then moved into place. dpkg-source cannot check the
# uploader's signature without the keyring of Debian's developers, and says
# so; apt has checked every file against the archive's signed index.
rm -rf "$tree"
if ! dpkg-source -x "$(ls "$download"/pcre2_*.dsc)" "$download/pcre2" >>"$directory/fetch.log" 2>&1; then
  cat "$directory/fetch.log" >&2
  exit 1
fi
mv "$download/pcre2" "$tree"
echo "$fetched" >"$tree/.unpacked"
echo "$tree"
