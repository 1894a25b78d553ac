/* Gives names fixed numbers through macros alone. */
#define IDH_ 1784878373
#define IDH_Beta@8 4147863579
/* Exceeds 2147483647, so 32 bits hold it only unsigned. */
#define IDH_lumo_regex_match 2636074363
