// The `console` command: the supervisor run in this window.
#pragma once

// Runs Java here until it ends or Ctrl+C stops it. Returns the supervisor's
// result, which becomes the exit code.
int run_console_mode();
