// How long one message of the Windows launcher log may be. Both the log and
// the provisioning's failure report format into buffers of this size, so a
// failure is logged as whole as any other line.
#pragma once

constexpr int LOG_MESSAGE_CAPACITY = 20000; // UTF-16 units, terminator included
