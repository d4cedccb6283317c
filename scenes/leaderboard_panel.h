// The contents of the menu's leaderboard sheet (frontend/leaderboard_sheet.h): the board
// tabs, the level picker and the date, the rows, and the loading, offline and empty texts.
#pragma once

#include "frontend/leaderboard_sheet.h"
#include "platform/scene/game_object.h"

// Lays them out on the sheet's card (980x1540, its ribbon at the top) and returns the
// sheet's controller, on the card.
LeaderboardSheet* FillLeaderboardSheet(GameObject* card);
