#pragma once
// `kamora-bot --headless`: the same bot without a window, for servers.

int RunHeadless(int argc, char** argv);
