// A probe for driving the real program from a test: with VEXO_TEST_PROBE=1
// the program reads commands on its standard input and answers on its
// standard output, each line prefixed "probe: ".
//   "dump"  lists the widgets on display, one per line:
//           class, object name, rectangle on screen (clipped to what shows) and
//           text (a password field's text is never shown; a slider shows
//           "value=V/MAX", a video surface "painted=N"), then "end".
// It also prints "probe: picture painted" once, when the first video picture
// is painted (or is in place under the start-up advertisement).
#pragma once

// Starts the probe when VEXO_TEST_PROBE is 1; does nothing otherwise.
void startTestProbeFromEnvironment();
