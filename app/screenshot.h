#pragma once
// Pictures of the window for the documentation ("--screenshot FILE"): the
// window takes its own picture at the chosen moment, writes it as PNG and
// closes the program.

#include <QString>

#include "app/command_line.h"

namespace kamora {

class Bot;
class TForm1;

void ScheduleScreenshot(TForm1& form, Bot& bot, const QString& file, ScreenshotMoment moment);

}  // namespace kamora
