// framework-demo: what the simulator shows until the player exists. It starts like an
// application (the application object brings up the session, the screen and the resource
// file), creates its screens in the z-order and runs the application loop.

#include "DemoApp.h"
#include "party/Log.h"

int main() {
  demo::DemoApp app;
  app.initialize();
  app.createScreens();
  ZLOGI("demo: ready");
  return app.messageAndRenderLoop();
}
