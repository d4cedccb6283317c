// The objects that live for the whole run. Every scene builder calls BuildRunServices()
// first; the copies a later scene makes remove themselves, so the first ones and their
// state (the loaded language table) carry on.
#pragma once

void BuildRunServices();
