// Runs the main dialog in the real window: the start-up code registers it on
// the application object, whose InitInstance calls it.
#pragma once

namespace kalvor {

int RunMainDialog();

}  // namespace kalvor
