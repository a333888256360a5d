// The test program's main thread stands for the GTK main thread: answers that would be handed to
// the main loop are delivered in place, as they are on the program's main thread.
#include "framework/main_thread.h"

namespace {
const bool kMarked = (fw::mark_main_thread(), true);
}
