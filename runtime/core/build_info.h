// The build constants shown by --version, the start-up log line and crash reports.
#pragma once

extern const char port_version[];
extern const char port_commit[]; // 40 lower-case hexadecimal digits
