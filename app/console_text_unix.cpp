#include "app/console_text.h"

namespace kamora {

void UseUtf8Console() {}

}  // namespace kamora
