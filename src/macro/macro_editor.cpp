/*
 * Carries out the macro page's edits on a MacroStore: adding, renaming, deleting, importing and
 * exporting groups and macros, and changing the events and loop mode of the selected macro. The
 * editor keeps a selection (group, macro) and the store's working copy, a copy of the selected
 * macro that event edits change before storeEdit writes it back. Structural edits save the macro
 * file at once and report a failed save as SaveFailed. Deleting or editing a macro that has
 * bindings sets boundMacroChanged_, and deletions hand each doomed macro to releaseSlot_, when one
 * is set, before the store removes it.
 */
#include "macro/macro_editor.h"

#include "macro/macro_events.h"
#include "macro/macro_group_file.h"
#include "macro/macro_guid.h"
#include "macro/macro_naming.h"
#include "platform/debug_log.h"
#include "platform/text.h"

namespace qel::macro {
namespace {

// Turns a save result into a status: the given success status, or SaveFailed, so a change made in
// memory but not saved is still reported as a failure.
EditStatus saved(bool ok, EditStatus done = EditStatus::Done) { return ok ? done : EditStatus::SaveFailed; }

EditStatus statusOf(EventChange change) {
  switch (change) {
    case EventChange::Done:
      return EditStatus::Done;
    case EventChange::Full:
      return EditStatus::MoreThanLimit;
    case EventChange::BadIndex:
      return EditStatus::BadIndex;
    case EventChange::Unsupported:
      return EditStatus::Unsupported;
  }
  // Reached only for a value outside the enum.
  return EditStatus::BadIndex;
}

}  // namespace

// Produces one row per bound key, across all devices and configurations of the record.
std::vector<BindingRow> bindingRows(const MacroRecord& record) {
  std::vector<BindingRow> rows;
  for (const auto& [device, keys] : record.bindings) {
    for (const auto& key : keys) rows.push_back(BindingRow{device, key.config, key.keyName});
  }
  return rows;
}

MacroEditor::MacroEditor(MacroStore& store) : store_(store) {}

void MacroEditor::setNewNames(std::u16string newGroup, std::u16string newMacro) {
  newGroupName_ = std::move(newGroup);
  newMacroName_ = std::move(newMacro);
}

bool MacroEditor::validGroup(int group) const {
  // Negative indexes, including the -1 of an empty selection, are invalid.
  return group >= 0 && static_cast<std::size_t>(group) < store_.groups().size();
}

bool MacroEditor::validMacro(int group, int macro) const {
  return validGroup(group) && macro >= 0 &&
         static_cast<std::size_t>(macro) < store_.groups()[static_cast<std::size_t>(group)].macros.size();
}

void MacroEditor::clearWorkingCopy() { store_.workingCopy() = MacroRecord{}; }

bool MacroEditor::selectGroup(int group) {
  if (!validGroup(group)) return false;
  // Selecting a group leaves the working copy as it was.
  selection_ = MacroSelection{group, -1, -1};
  return true;
}

bool MacroEditor::selectMacro(int group, int macro) {
  if (!validMacro(group, macro)) return false;
  selection_ = MacroSelection{group, macro, -1};
  // The working copy is a full copy of the stored record; event edits change it, not the store,
  // until storeEdit writes it back.
  store_.workingCopy() = store_.groups()[static_cast<std::size_t>(group)].macros[static_cast<std::size_t>(macro)];
  return true;
}

bool MacroEditor::groupHasBindings(int group) const {
  if (!validGroup(group)) return false;
  for (const auto& macro : store_.groups()[static_cast<std::size_t>(group)].macros) {
    if (macro.hasBindings()) return true;
  }
  return false;
}

bool MacroEditor::macroHasBindings(int group, int macro) const {
  return validMacro(group, macro) &&
         store_.groups()[static_cast<std::size_t>(group)].macros[static_cast<std::size_t>(macro)].hasBindings();
}

EditStatus MacroEditor::AddGroup() {
  // The GUID is made first, so a failure leaves the store untouched.
  const auto guid = NewGuid();
  if (!guid) return EditStatus::GuidFailed;
  const std::size_t count = store_.groups().size();
  // The new group goes right after the selected one, or last when no valid group is selected: with
  // 4 groups and group 1 selected, it lands at index 2.
  const std::size_t index = validGroup(selection_.group) ? static_cast<std::size_t>(selection_.group) + 1 : count;
  MacroGroup group;
  group.guid = *guid;
  group.name = store_.UniqueGroupName(newGroupName_);
  store_.insertGroup(index, std::move(group));
  selection_ = MacroSelection{static_cast<int>(index), -1, -1};
  return saved(store_.SaveFile());
}

EditStatus MacroEditor::AddMacro() {
  // An empty store gets a group first; if that fails, its status is returned and no macro is made.
  if (store_.groups().empty()) {
    if (const auto status = AddGroup(); status != EditStatus::Done) return status;
  }
  // Falls back to the last group when the selected group is not valid.
  const int group = validGroup(selection_.group) ? selection_.group : static_cast<int>(store_.groups().size()) - 1;
  const auto& macros = store_.groups()[static_cast<std::size_t>(group)].macros;
  // The selected macro counts only when it belongs to the chosen group; otherwise the new macro
  // goes last: 3 macros give after 2 and index 3, and an empty group gives after -1 and index 0.
  const int after = selection_.group == group && validMacro(group, selection_.macro)
                        ? selection_.macro
                        : static_cast<int>(macros.size()) - 1;
  const auto guid = NewGuid();
  if (!guid) return EditStatus::GuidFailed;

  MacroRecord& working = store_.workingCopy();
  working = MacroRecord{};
  working.guid = *guid;
  working.name = store_.UniqueMacroName(static_cast<std::size_t>(group), newMacroName_);
  // Times mode with macRpt 1, so a fresh macro plays once.
  working.data.rptType = encodeLoopMode(working.data.rptType, LoopOption::Times);
  working.data.macRpt = 1;
  const std::size_t index = static_cast<std::size_t>(after + 1);
  store_.insertMacro(static_cast<std::size_t>(group), index, working);
  selection_ = MacroSelection{group, static_cast<int>(index), -1};
  // The working copy is inserted and then stored at the same index; storeWorkingCopy's result
  // decides between Done and SaveFailed.
  return saved(store_.storeWorkingCopy(static_cast<std::size_t>(group), index));
}

EditStatus MacroEditor::RenameGroup(int group, std::u16string_view text) {
  if (!validGroup(group)) return EditStatus::BadIndex;
  const auto g = static_cast<std::size_t>(group);
  // Blank text, or the current name, changes nothing and saves nothing.
  if (isBlankName(text) || text == store_.groups()[g].name) return EditStatus::Unchanged;
  store_.renameGroup(g, store_.UniqueGroupName(text, g));
  return saved(store_.SaveFile());
}

EditStatus MacroEditor::RenameMacro(int group, int macro, std::u16string_view text) {
  if (!validMacro(group, macro)) return EditStatus::BadIndex;
  const auto g = static_cast<std::size_t>(group);
  const auto m = static_cast<std::size_t>(macro);
  if (isBlankName(text) || text == store_.groups()[g].macros[m].name) return EditStatus::Unchanged;
  auto name = store_.UniqueMacroName(g, text, m);
  // Keeps the working copy's name in step when the renamed macro is the selected one, so a later
  // storeEdit does not write the old name back.
  if (selection_.group == group && selection_.macro == macro) store_.workingCopy().name = name;
  store_.renameMacro(g, m, std::move(name));
  return saved(store_.SaveFile());
}

EditStatus MacroEditor::DeleteGroup(int group) {
  if (!validGroup(group)) return EditStatus::BadIndex;
  const auto g = static_cast<std::size_t>(group);
  // Checked before removal, since the group's macros are gone afterwards.
  if (groupHasBindings(group)) boundMacroChanged_ = true;
  if (releaseSlot_) {
    const auto& doomed = store_.groups()[g];
    for (const auto& macro : doomed.macros) releaseSlot_(doomed.guid, macro.guid);
  }
  store_.removeGroup(g);
  clearWorkingCopy();
  selection_ = MacroSelection{};
  // The group that moved into the deleted index becomes selected; deleting the last group leaves
  // no group selected.
  if (validGroup(group)) selection_.group = group;
  return saved(store_.SaveFile());
}

EditStatus MacroEditor::DeleteMacro(int group, int macro) {
  if (!validGroup(group)) return EditStatus::BadIndex;
  const auto g = static_cast<std::size_t>(group);
  // An empty group is reported apart from a bad macro index.
  if (store_.groups()[g].macros.empty()) return EditStatus::EmptyGroup;
  if (!validMacro(group, macro)) return EditStatus::BadIndex;
  const auto m = static_cast<std::size_t>(macro);
  // doomed refers into the store, so it is used only before removeMacro.
  const MacroRecord& doomed = store_.groups()[g].macros[m];
  if (doomed.hasBindings()) boundMacroChanged_ = true;
  if (releaseSlot_) releaseSlot_(store_.groups()[g].guid, doomed.guid);
  store_.removeMacro(g, m);
  // Saved before reselecting; selectMacro only copies into the working copy and does not save.
  const bool ok = store_.SaveFile();
  const auto& left = store_.groups()[g].macros;
  if (left.empty()) {
    clearWorkingCopy();
    selection_ = MacroSelection{group, -1, -1};
  } else {
    // Selects the macro that took the deleted one's place, or the new last one: deleting index 4
    // of 5 selects index 3.
    selectMacro(group, static_cast<int>(std::min(m, left.size() - 1)));
  }
  return saved(ok);
}

EditStatus MacroEditor::ImportGroups(const std::vector<std::filesystem::path>& files,
                                     std::filesystem::path* failedFile) {
  if (files.empty()) return EditStatus::Unchanged;
  // Imported groups go right after the selected group; a group index of -1 gives position 0.
  const std::size_t position = static_cast<std::size_t>(selection_.group + 1);
  // Names taken so far, including the groups of earlier files of this import.
  std::vector<std::u16string> taken;
  for (const auto& group : store_.groups()) taken.push_back(group.name);

  std::vector<Json> objects;
  for (const auto& file : files) {
    auto object = readGroupFile(file);
    if (!object) {
      // The first unreadable file stops the whole import, and nothing has been inserted by then.
      if (failedFile) *failedFile = file;
      return EditStatus::ImportError;
    }
    // Each imported group gets a fresh GUID, so importing one file twice gives two distinct
    // groups.
    const auto guid = NewGuid();
    if (!guid) return EditStatus::GuidFailed;
    const std::vector<std::u16string_view> names(taken.begin(), taken.end());
    auto name = uniqueName(names, *nameFromJson((*object)["GrpName"]));
    (*object)["GrpName"] = nameToJson(name);
    (*object)["GrpGuid"] = *guid;
    // ForbidView keeps the file's value when present, while bEncrypt is set to 0 in every case.
    if (!object->contains("ForbidView")) (*object)["ForbidView"] = 0;
    (*object)["bEncrypt"] = 0;
    taken.push_back(std::move(name));
    objects.push_back(std::move(*object));
  }
  store_.insertGroupObjects(position, std::move(objects));
  const bool ok = store_.SaveFile();
  // Reloaded after the save, so the store's groups are read back from the file just written.
  store_.Load();
  clearWorkingCopy();
  selection_ = MacroSelection{};
  // Clamped so that a position past the end selects the last group.
  selectGroup(static_cast<int>(std::min(position, store_.groups().size() - 1)));
  return saved(ok);
}

EditStatus MacroEditor::ExportGroup(int group, const std::filesystem::path& file) {
  // An invalid index and a group the store gives no object for are both reported as BadIndex.
  const auto object = validGroup(group) ? store_.groupObject(static_cast<std::size_t>(group)) : std::nullopt;
  if (!object) return EditStatus::BadIndex;
  return saved(writeGroupFile(file, *object));
}

EditStatus MacroEditor::ResetAll() {
  if (!store_.ResetAll()) return EditStatus::SaveFailed;
  clearWorkingCopy();
  selection_ = MacroSelection{};
  // A reset counts as a change to bound macros whether or not any were bound.
  boundMacroChanged_ = true;
  return EditStatus::Done;
}

EditStatus MacroEditor::storeEdit(EditStatus done) {
  // Assumes a macro is selected; each caller shown checks macroSelected first.
  const auto g = static_cast<std::size_t>(selection_.group);
  const auto m = static_cast<std::size_t>(selection_.macro);
  const bool ok = store_.storeWorkingCopy(g, m);
  // Only a macro with bindings raises the flag; edits to unbound macros leave it as it was.
  if (store_.groups()[g].macros[m].hasBindings()) boundMacroChanged_ = true;
  return saved(ok, done);
}

EditStatus MacroEditor::SetLoopMode(LoopOption option, std::uint16_t count) {
  if (!macroSelected()) return EditStatus::NothingSelected;
  MacroData& data = store_.workingCopy().data;
  data.rptType = encodeLoopMode(data.rptType, option);
  // A count of 0 is stored as 1.
  data.macRpt = count == 0 ? 1 : count;
  return storeEdit();
}

EditStatus MacroEditor::InsertEvent(std::size_t position, const MacroEvent& event) {
  if (!macroSelected()) return EditStatus::NothingSelected;
  MacroData& data = store_.workingCopy().data;
  if (const auto change = insertEvent(data, position, event); change != EventChange::Done) {
    if (change == EventChange::Full) debugLog("InsertEvent: the macro already holds 500 events");
    return statusOf(change);
  }
  // The size is checked after inserting: the event is kept and saved even when the image may not
  // fit, and the status becomes DoneSizeWarning instead of Done.
  const bool large = imageSizeLevel(imageSizeOfEvents(data, data.num)) != ImageSizeLevel::Fits;
  return storeEdit(large ? EditStatus::DoneSizeWarning : EditStatus::Done);
}

EditStatus MacroEditor::EditEvent(std::size_t index, const MacroEvent& event) {
  if (!macroSelected()) return EditStatus::NothingSelected;
  MacroData& data = store_.workingCopy().data;
  if (const auto change = replaceEvent(data, index, event); change != EventChange::Done) return statusOf(change);
  const bool large = imageSizeLevel(imageSizeOfEvents(data, data.num)) != ImageSizeLevel::Fits;
  return storeEdit(large ? EditStatus::DoneSizeWarning : EditStatus::Done);
}

EditStatus MacroEditor::DeleteEvent(std::size_t index) {
  if (!macroSelected()) return EditStatus::NothingSelected;
  MacroData& data = store_.workingCopy().data;
  // With no events, deletion is skipped and the unchanged working copy is still stored and saved,
  // so any index then gives Done or SaveFailed.
  if (data.num > 0) {
    if (const auto change = deleteEvent(data, index); change != EventChange::Done) return statusOf(change);
  }
  return storeEdit();
}

}  // namespace qel::macro
