// kamora-bot-nox: the bot without a window. It loads no widget, GL, X11 or
// font library, so a server can run a bot per account cheaply;
// `kamora-bot --headless` hands over to it.

#include "app/headless.h"

int main(int argc, char** argv) {
    return RunHeadless(argc, argv);
}
