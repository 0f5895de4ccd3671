// The value types of the module in one include: QVString, QVMap, QVVector,
// QVProperty, QVPropertyVector, QVStringVector, QVStringVector2D, TException,
// the sectioned container QVIniPlus and the string routines of QVUtil.
#pragma once

#include "core/qv_containers.h"
#include "core/qv_ini_plus.h"
#include "core/qv_property.h"
#include "core/qv_property_vector.h"
#include "core/qv_string.h"
#include "core/qv_string_buffer.h"
#include "core/qv_string_vector.h"
#include "core/qv_string_vector2d.h"
#include "core/qv_util.h"
#include "core/t_exception.h"

using MapQVPropertyVector = QVMap<QVString, QVPropertyVector>;
