// Stand-in for the class library's TNotifyEvent, the plain event: the
// handler receives the object that raised it.
#pragma once

#include <functional>

class TObject;

using TNotifyEvent = std::function<void(TObject* Sender)>;
