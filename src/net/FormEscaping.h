// The escaping some account and search fields get before they go into the
// request arguments (the request client then encodes the query once more, so
// the CMS receives them escaped twice and undoes both).
#pragma once

#include <QString>

// UTF-8 percent-escaping that keeps letters, digits, "-", ".", "_", "~" and the
// ASCII apostrophe; every other byte becomes %XX (upper-case hexadecimal).
QString formEscaped(const QString& text);
