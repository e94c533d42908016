// Putting a Java staged by the application (Java.new) in place, counting the
// starts made on it, and taking it back out when the server does not come up.
#pragma once

// Both run the engine of common/own_java_swap.h over the working folder,
// which first repairs what a start that was killed mid-way left.

// Swaps a ready Java.new in for Java, keeping the old one as Java.old, and
// tries the new one out; a new Java that does not run is taken back out.
void apply_staged_java();

// Counts one start while Java.swap exists; takes the new Java back out after
// too many (Java to Java.bad, Java.old back to Java).
void count_swap_start();
