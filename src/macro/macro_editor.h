#pragma once
// What the macro page's commands do to the macro store, with the page's selection.
// The page shows what these functions leave behind and turns their status into the
// page's messages; it holds no macro logic of its own.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "macro/macro_data.h"
#include "macro/macro_store.h"

namespace qel::macro {

// System message box texts (empty caption).
inline constexpr std::string_view kMoreThanLimitText = " More than limit!";
inline constexpr std::string_view kDeleteMacroText = " DeleteMacro  !";

enum class EditStatus {
  Done,
  DoneSizeWarning,  // done, but the macro may be too large for the device: warn, the event stays
  Unchanged,        // nothing to do (a blank or equal name: the page shows the old name again)
  NothingSelected,  // the command needs a selected macro
  BadIndex,         // no group, macro or event there
  Unsupported,      // lighting steps cannot be inserted or edited into other kinds
  MoreThanLimit,    // the macro holds 500 events: kMoreThanLimitText
  EmptyGroup,       // deleting from a group without macros: kDeleteMacroText
  ImportError,      // "Error" / "ImportErr" / "MessageOK"; nothing was imported
  GuidFailed,       // "generate guid failed!"
  SaveFailed,       // the store changed but the macro file could not be written
};

// -1 stands for none.
struct MacroSelection {
  int group = -1;
  int macro = -1;
  int event = -1;

  bool operator==(const MacroSelection&) const = default;
};

// One row of the binding list.
struct BindingRow {
  std::u16string device;
  std::string config;
  std::string keyName;
};
std::vector<BindingRow> bindingRows(const MacroRecord& record);

class MacroEditor {
 public:
  // Frees the memory slot a macro held in the current keyboard profile.
  using SlotRelease = std::function<void(const std::string& groupGuid, const std::string& macroGuid)>;

  explicit MacroEditor(MacroStore& store);

  // The language texts of "New Group" and "New Macro".
  void setNewNames(std::u16string newGroup, std::u16string newMacro);
  void setSlotRelease(SlotRelease release) { releaseSlot_ = std::move(release); }

  const MacroSelection& selection() const { return selection_; }
  // The working copy: the macro shown and edited.
  const MacroRecord& current() const { return store_.workingCopy(); }
  bool selectGroup(int group);
  // Copies the macro into the working copy.
  bool selectMacro(int group, int macro);
  void selectEvent(int event) { selection_.event = event; }

  // Set when a macro with device bindings was edited or deleted, or all were reset.
  bool boundMacroChanged() const { return boundMacroChanged_; }
  void clearBoundMacroChanged() { boundMacroChanged_ = false; }
  bool groupHasBindings(int group) const;  // asks "Tip" / "DelMacro" before DeleteGroup
  bool macroHasBindings(int group, int macro) const;

  EditStatus AddGroup();
  EditStatus AddMacro();
  EditStatus RenameGroup(int group, std::u16string_view text);
  EditStatus RenameMacro(int group, int macro, std::u16string_view text);
  // The page asks for confirmation first when groupHasBindings / macroHasBindings.
  EditStatus DeleteGroup(int group);
  EditStatus DeleteMacro(int group, int macro);
  // Inserts the groups of the files, all at the selected group + 1. Stops at the first
  // file that is not a group file (failedFile names it); then nothing is imported.
  EditStatus ImportGroups(const std::vector<std::filesystem::path>& files, std::filesystem::path* failedFile = nullptr);
  EditStatus ExportGroup(int group, const std::filesystem::path& file);
  EditStatus ResetAll();

  // On the selected macro.
  EditStatus SetLoopMode(LoopOption option, std::uint16_t count);
  EditStatus InsertEvent(std::size_t position, const MacroEvent& event);
  EditStatus EditEvent(std::size_t index, const MacroEvent& event);
  EditStatus DeleteEvent(std::size_t index);

 private:
  bool validGroup(int group) const;
  bool validMacro(int group, int macro) const;
  bool macroSelected() const { return validMacro(selection_.group, selection_.macro); }
  void clearWorkingCopy();
  // Stores the working copy into the selected macro, writes it, and notes a bound macro.
  EditStatus storeEdit(EditStatus done = EditStatus::Done);

  MacroStore& store_;
  MacroSelection selection_;
  bool boundMacroChanged_ = false;
  std::u16string newGroupName_ = u"New Group";
  std::u16string newMacroName_ = u"New Macro";
  SlotRelease releaseSlot_;
};

}  // namespace qel::macro
