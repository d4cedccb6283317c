// The host's frame loop. On the desktop it is a plain loop paced to the target frame rate;
// in the browser the page calls the frame once per animation frame and has control back in
// between, so nothing blocks the page.
#pragma once

#include <functional>

// Calls `frame` until it returns false.
// In the browser this never returns to its caller: the page runs the frames after the
// caller's code has been left as it stands (its stack frame and locals stay valid, no
// destructor runs), so whatever follows the call in the caller never happens there.
void RunFrameLoop(std::function<bool()> frame);
