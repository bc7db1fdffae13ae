#pragma once
// The support bundle's report.html: one self-contained page (the report style sheet inline,
// no script, nothing loaded from outside the file), written with the report helpers in
// UTF-16LE with its byte order mark, so that no character of a setting is lost.
#include "appConsole/bundleRedaction.h"
#include "appConsole/supportBundleCollectors.h"

#include <string>
#include <vector>

// The page's bytes. Every text of `facts` goes through `redaction` before it is escaped.
// Throws std::bad_alloc when out of memory.
std::string supportBundleReport(const bundleFacts& facts, const std::vector<collectorRecord>& collectors,
                                const bundleRedaction& redaction);
