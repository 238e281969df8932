#pragma once
// The content database's model: its tables, indexes and schema steps, and the entity classes behind
// each table.

#include "platform/data/Store.h"

namespace CoreDataModel {

// Name of the store file (without extension) at the default store location.
inline constexpr const char* kStoreName = "DrumvaleContent";

// A fresh copy of the model for data::Store::open.
data::Model model();

} // namespace CoreDataModel
