#pragma once

// Test hooks of the package writer.

#include <QString>

#include <functional>

namespace PJDocumentTesting {

// Called after each step of a save that changes the disk ("folder", "link",
// "video1.plist", "snippet", "DVDMenuInfo.plist", "carry" (the entries
// kept from the old package), "sync", "swap", "removed"), on the saving
// thread. An empty function removes the hook.
void setSaveStepHook(std::function<void(const QString& step)> hook);

} // namespace PJDocumentTesting
