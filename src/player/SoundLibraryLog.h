// The sound libraries that libmpv's audio outputs use print their own
// messages to stderr: ALSA's library through its error handler, PipeWire's
// through its logger. routeSoundLibraryMessages() sends both to the
// "vexo.player.sound" log category instead, which shows nothing unless asked
// (QT_LOGGING_RULES=vexo.player.sound=true shows them). Each
// library is reached only when the process has loaded it already (libmpv
// brings them), so the client links neither.
#pragma once

#include <QLoggingCategory>

const QLoggingCategory& soundLibraryCategory();

// Takes over the messages of the libraries loaded now; once for each.
// PipeWire's logger is taken only before PipeWire was first initialised, and
// kept by an initialisation held for the life of the process.
void routeSoundLibraryMessages();
