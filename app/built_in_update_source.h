#pragma once
// The update source this executable was built with: the public key given
// to the build (none: updates off) and the service's default address, which
// TESK_UPDATE_SERVICE may replace at run time. Compiled into the executable
// alone, never into a library that tests link: a test passes its own key.

#include "update/update_source.h"

UpdateSource builtInUpdateSource();
