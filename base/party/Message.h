#pragma once

#include <cstdint>

#include "party/List.h"
#include "party/Object.h"

namespace zelio {

class View;
class Semaphore;

// Message ids. The values are fixed: producers and views depend on them.
enum ViewMessageID : uint32_t {
  VM_NULL = 0,
  VM_CREATE = 1,
  VM_DESTROY = 2,
  VM_ACTIVATE = 3,
  VM_INACTIVATE = 4,
  VM_SETFOCUS = 5,
  VM_KILLFOCUS = 6,
  VM_ENABLE = 7,
  VM_SETREDRAW = 8,
  VM_SETTEXT = 9,
  VM_GETTEXT = 10,
  VM_GETTEXTLENGTH = 11,
  VM_PAINT = 12,
  VM_CLOSE = 13,
  VM_QUIT = 14,  // p1: result of the modal dialog
  VM_ERASEBKGND = 15,
  VM_SYSCOLORCHANGE = 16,
  VM_SHOWWINDOW = 17,
  VM_WININICHANGE = 18,
  VM_TIMER = 19,            // p1: timer id, p2: the timer record
  VM_KEYDOWN = 20,          // p1: key code, p2: flags
  VM_KEYUP = 21,            // p1: key code, p2: flags
  VM_KEY = 22,              // p1: key code, p2: bit 0 set while held, else held time
  VM_TOUCHDOWN = 23,        // p1: x low 16 bits, y high 16 bits; p2: gesture flags
  VM_TOUCHUP = 24,          // as VM_TOUCHDOWN
  VM_TOUCHMOVE = 25,        // as VM_TOUCHDOWN
  VM_COMMAND = 26,          // p1: control id low 16, code high 16; p2: the control
  VM_DELETE = 27,           // p1: the destroyed view
  VM_NOTIFY = 28,           // p1: notification code, p2: value
  VM_SYSDEVICECHANGE = 29,  // p1: DBT_* code, p2: event value
  VM_DEVICECHANGE = 30,     // p1: DBT_* code, p2: event value
  VM_MEDIAPLAYEVENT = 31,   // p1: player event, p2: event value
  VM_POWEROFF = 32,
  VM_BACKLIGHTOFF = 33,
  VM_BATTERYCHANGE = 34,
};

// Bit 0 of a VM_KEY's second parameter: the key is held (press or repeat).
constexpr uint32_t kKeyHeldFlag = 1;

// One message: a target view (null for application-wide events), an id and two
// parameters. A synchronously sent message also carries the sender's reply semaphore.
class Message : public Object {
 public:
  Message() = default;
  Message(View* view, uint32_t id, uint32_t parameter1, uint32_t parameter2, uint32_t time = 0)
      : mView(view), mId(id), mParameter1(parameter1), mParameter2(parameter2), mTime(time) {}
  // Copies view, id, parameters, time and semaphore; the copy never owns the semaphore.
  Message(const Message& other);
  Message& operator=(const Message& other);
  ~Message() override;

  View* mView = nullptr;
  uint32_t mId = VM_NULL;
  uint32_t mParameter1 = 0;
  uint32_t mParameter2 = 0;
  uint32_t mTime = 0;  // milliseconds, Time::getMillisecond() at posting
  uint32_t mResult = 0;
  bool mNeedDeleteSemaphore = false;
  Semaphore* mSemaphore = nullptr;
  ListHead mList;
};

}  // namespace zelio
