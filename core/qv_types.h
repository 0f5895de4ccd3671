// The value types of the module in one include: QVString, QVMap, QVVector,
// QVProperty, QVPropertyVector, QVStringVector, QVStringVector2D, TException.
#pragma once

#include "core/qv_containers.h"
#include "core/qv_string.h"
#include "core/t_exception.h"

class QVProperty : public QVMap<QVString, QVString> {
 public:
  QVProperty() = default;
  QVProperty(const QVProperty&) = default;
  QVProperty(QVProperty&&) = default;
  QVProperty& operator=(const QVProperty&) = default;
  QVProperty& operator=(QVProperty&&) = default;
  ~QVProperty() override = default;
};

class QVPropertyVector : public QVVector<QVProperty> {
 public:
  using QVVector<QVProperty>::QVVector;
};

class QVStringVector : public QVVector<QVString> {
 public:
  using QVVector<QVString>::QVVector;
};

class QVStringVector2D : public QVVector<QVStringVector> {
 public:
  using QVVector<QVStringVector>::QVVector;
};

using MapQVPropertyVector = QVMap<QVString, QVPropertyVector>;
