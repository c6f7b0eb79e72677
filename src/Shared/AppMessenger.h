#pragma once
#include "Platform/Mvvm/Messenger.h"

#include <cstdint>

namespace Velmora::Shared {

// The message the scan service, the view models and the pages exchange: a long operation
// starts or ends, or a request to the duplicate-scan page.
struct AppMessenger {
    enum class MessageType : std::int32_t { ScanInProgress = 0, AddFolderTeachingTip = 1, CloseSelectionMenuFlyout = 4 };

    bool ScanInProgress = false;
    bool ShowAddFolderTip = false;
    MessageType RaisedMessageType = MessageType::ScanInProgress;

    // Scan-state message.
    explicit AppMessenger(bool scanInProgress) : ScanInProgress(scanInProgress) {}
    // Tip message: only AddFolderTeachingTip carries the flag; the type itself is not stored.
    AppMessenger(MessageType type, bool flag) {
        if (type == MessageType::AddFolderTeachingTip) ShowAddFolderTip = flag;
    }
    // Type message.
    explicit AppMessenger(MessageType type) : RaisedMessageType(type) {}

    // Sends the scan-state message: a long operation started (true) or ended (false). Every
    // sender of that message goes through here.
    static void SendScanState(bool inProgress) { Platform::WeakReferenceMessenger::Default().Send(AppMessenger(inProgress)); }
};

} // namespace Velmora::Shared
