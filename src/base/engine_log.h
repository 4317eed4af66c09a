// The engine's log: every line the engine prints goes through logLine with a level, so that a
// game can raise the threshold, silence the engine or hand its lines to a handler of its own
// (Python's logging). By default the lines go to SDL's log output, as they always have.
#pragma once

#include <functional>
#include <string>

// The numbers of Python's logging levels, so that a level passes to logging unchanged.
enum class LogLevel : int { Debug = 10, Info = 20, Warning = 30, Error = 40 };

using LogHandler = std::function<void(LogLevel, const std::string&)>;

// Hands the line to the handler, or to SDL's output when there is none, if its level is at least
// the threshold. A line logged while the handler runs (the handler logs, or calls into the
// engine) goes to SDL's output, so that a handler cannot recurse without end.
void logLine(LogLevel level, const std::string& text);

// Lines below the threshold are dropped; any number is accepted (above Error silences the log).
// The first threshold is Info.
void setLogThreshold(int threshold);
int logThreshold();

// An empty handler restores SDL's output.
void setLogHandler(LogHandler handler);
