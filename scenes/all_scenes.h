// Every scene of the game, registered by name.
#pragma once

void RegisterAllScenes();
