// The configuration, built once, and what reporting takes from it: the identity every event carries and
// the stale-install event. Here, at the entry, because only the entry knows both sides.
#pragma once

class GlobalConfig;

// Builds the process configuration (first call) and hands its identity to reporting.
GlobalConfig& SettleConfiguration();
