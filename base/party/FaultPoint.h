#pragma once

namespace zelio {

// Named steps of the writes made of several parts ("sql" before every statement of the
// library and settings databases, "card copy" before the card copy replaces the old one):
// a test installs a handler to fail or kill the process exactly there and then checks
// that what was stored before is whole. Without a handler a step costs one atomic load.
using FaultHandler = void (*)(const char* name);
void setFaultHandler(FaultHandler handler);
void faultPoint(const char* name);

}  // namespace zelio
