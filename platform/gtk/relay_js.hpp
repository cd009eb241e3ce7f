#pragma once

// The shell's relay, kScriptRelay in plataforma::gtk, built from relay.js.
#include "js/relay.hpp"
