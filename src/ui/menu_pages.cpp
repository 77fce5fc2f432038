// Menu pages (filled in with the menu work).
#include "ui/menu_pages.h"

void ResetMenu() {}
void MainMenuPage() {}
