// The stand-in executable's MdCallBack12, for the test programs that include
// wide_callback.h.
#include "host/md_callback12.cpp"
