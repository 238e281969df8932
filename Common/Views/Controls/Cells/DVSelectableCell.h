#pragma once
// The row that paints its colour while touched or selected lives with the touched-only row.
#include "Common/Views/Controls/Cells/DVHighlightableCell.h"
