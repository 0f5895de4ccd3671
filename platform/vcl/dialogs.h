// Stand-in for the class library's file dialogs: TOpenDialog, TSaveDialog
// and the picture dialogs TOpenPictureDialog, TSavePictureDialog. They are
// components, not controls. Execute shows the screen's file dialog (see
// platform/win32/screen.h) with Title, Filter ("text|pattern|..." as the
// class library writes it), FilterIndex, InitialDir, DefaultExt and FileName,
// and on a choice sets FileName (and Files, for several) and FilterIndex.
#pragma once

#include <string>
#include <vector>

#include "platform/vcl/component.h"

class TCommonDialog : public TComponent {
  KST_VCL_CLASS(TCommonDialog)
  explicit TCommonDialog(TComponent* AOwner) : TComponent(AOwner) {}
};

class TOpenDialog : public TCommonDialog {
  KST_VCL_CLASS(TOpenDialog)
  explicit TOpenDialog(TComponent* AOwner) : TCommonDialog(AOwner) {}

  bool Execute();

  std::string Title;
  std::string Filter;
  int FilterIndex = 1;
  std::string InitialDir;
  std::string DefaultExt;
  std::string FileName;
  std::vector<std::string> Files;
  bool AllowMultiSelect = false;

 protected:
  virtual bool SaveKind() const { return false; }
};

class TSaveDialog : public TOpenDialog {
  KST_VCL_CLASS(TSaveDialog)
  explicit TSaveDialog(TComponent* AOwner) : TOpenDialog(AOwner) {}

 protected:
  bool SaveKind() const override { return true; }
};

class TOpenPictureDialog : public TOpenDialog {
  KST_VCL_CLASS(TOpenPictureDialog)
  explicit TOpenPictureDialog(TComponent* AOwner) : TOpenDialog(AOwner) {}
};

class TSavePictureDialog : public TOpenPictureDialog {
  KST_VCL_CLASS(TSavePictureDialog)
  explicit TSavePictureDialog(TComponent* AOwner) : TOpenPictureDialog(AOwner) {}

 protected:
  bool SaveKind() const override { return true; }
};
