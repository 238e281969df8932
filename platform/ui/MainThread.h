#pragma once
// Everything in the interface layer runs on the main thread. The check is on while a headless host exists
// (the test builds): a view tree or window touched from another thread aborts, naming the call, instead of
// racing. Off, a check costs one relaxed load.

namespace ui {

void setMainThreadChecks(bool on);
// Aborts with a message naming `where` when checks are on and the caller is not the main thread.
void checkMainThread(const char* where);

} // namespace ui
