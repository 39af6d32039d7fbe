#pragma once
// For a target whose input reaches QJsonDocument::fromJson. Qt 5.15's JSON
// parser loses the earlier value of a key that comes twice in an object
// when that value is an object or an array ({"a":[1],"a":2}): a leak in Qt,
// not in the program, which lsan.supp names by that function. Debian's Qt
// is built without frame pointers, so the quick unwinding at each
// allocation stops inside Qt and never reaches the function's name; the
// target unwinds fully instead (slower, but these targets allocate little).
// ASAN_OPTIONS from the environment still override it.

extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
