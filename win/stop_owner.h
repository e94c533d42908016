// Who ends the service after a stop request. Once the supervisor has taken
// the stop for a start of Java, it stops that Java itself within the stop
// timeout; the control handler's watchdog may end the process only while no
// Java was started. One exchange decides between the two, so a stop that
// arrives while Java is being started cannot be taken by both.
#pragma once

// Taken by the supervisor before it looks for a stop request and starts
// Java. False when the watchdog is ending the process: no Java may start.
bool supervisor_takes_stop();

// Given back when Java ended by itself and the supervisor goes on to a pause
// or another preparation, where a stop may again need the watchdog.
void supervisor_returns_stop();

// Taken by the watchdog when its time is up. False when the supervisor has
// the stop: the watchdog then leaves the process alone.
bool watchdog_takes_stop();
