// Fields: linking neighbours of one crop, master fields, laying out cells and seam rows, advancing the
// stage and the save records.

#include "world/Field.h"

#include <algorithm>
#include <functional>
#include <unordered_set>

#include "characters/PlayerController.h"
#include "engine/core/GameObject.h"
#include "engine/time/Time.h"
#include "engine/tween/TransformTweens.h"
#include "farm/CropData.h"
#include "farm/FarmSave.h"
#include "farm/GameController.h"
#include "ui/FieldSign.h"
#include "ui/TutoManager.h"
#include "ui/UIController.h"
#include "world/FieldCell.h"
#include "world/Parcel.h"
#include "world/WorldController.h"

namespace farm {

using namespace engine;

namespace {
// The cells made in play this frame, over all fields.
int g_cellsFrame = -1;
size_t g_cellsMade = 0;
size_t CellsLeftThisFrame() {
    if (g_cellsFrame != Time::frameCount()) g_cellsFrame = Time::frameCount(), g_cellsMade = 0;
    size_t budget = Field::CELLS_MADE_PER_FRAME;
    return g_cellsMade < budget ? budget - g_cellsMade : 0;
}
void CountCellsMade(size_t n) {
    CellsLeftThisFrame();
    g_cellsMade += n;
}
}  // namespace

Field::Field(const Field& other)
    : Component(other), Crop(other.Crop), UnlockOrder(other.UnlockOrder), FieldCellPrefab(other.FieldCellPrefab) {}

void Field::AwakeInit() {
    _parentParcel = GetComponentInParent<Parcel>(true);
    WorldController* wc = WorldController::Instance();
    if (!_parentParcel || !wc) return;
    auto i = _parentParcel->Index();
    ConnectField(wc->GetParcelAtIndex(i.x + 1, i.y));
    ConnectField(wc->GetParcelAtIndex(i.x, i.y + 1));
    ConnectField(wc->GetParcelAtIndex(i.x - 1, i.y));
    ConnectField(wc->GetParcelAtIndex(i.x, i.y - 1));
}

void Field::ConnectField(Parcel* other) {
    if (!other) return;
    Field* f = other->Field.get();
    if (!f || f == this || f->Crop != Crop) return;
    if (std::find(_connectedFields.begin(), _connectedFields.end(), f) != _connectedFields.end()) return;
    _connectedFields.push_back(f);
    if (std::find(f->_connectedFields.begin(), f->_connectedFields.end(), this) == f->_connectedFields.end())
        f->_connectedFields.push_back(this);
}

std::vector<Field*> Field::FindMasterFields() {
    std::vector<Field*> result;
    std::unordered_set<Field*> visited;
    std::function<void(Field*)> visit = [&](Field* f) {
        if (!f || visited.count(f) || !f->_parentParcel || f->_parentParcel->IsLocked) return;
        visited.insert(f);
        if (!f->FieldCells.empty() || f->HasCellsToMake()) result.push_back(f);
        for (Field* n : f->_connectedFields) visit(n);
    };
    visit(this);
    return result;
}

void Field::InitCells(bool fromInit) {
    std::vector<Field*> masters = FindMasterFields();
    // A sign keeps the point it was made at: the signs of the fields that change go, and the new master
    // makes its own over the whole group once the new cells have landed.
    for (Field* m : masters) m->HideFieldSign();
    Field* master = this;
    if (masters.size() == 1) {
        master = masters[0];
        // The joining field takes the group's stage into its record: it may lead the group at the next
        // load.
        master->SaveStage();
    } else if (masters.empty()) {
        if (FieldSave* save = ThisFieldSave()) _fieldState = static_cast<State>(std::clamp(save->State, 0, 2));
    } else {
        State s = masters[0]->_fieldState;
        for (Field* m : masters) {
            for (FieldCell* cell : m->FieldCells) {
                cell->BindToField(this);
                cell->Init();
                if (s == State::Water) cell->ChangeState(State::Water, false, false, nullptr, false, true);
            }
            m->FieldCells.clear();
            _cellsToMake.insert(_cellsToMake.end(), m->_cellsToMake.begin(), m->_cellsToMake.end());
            m->_cellsToMake.clear();
        }
        _fieldState = s;
        SaveStage();
    }
    // Cells dropping in after a purchase are made over the next frames; a load makes them at once.
    auto spawn = [&](const Vector3& pos) {
        if (fromInit)
            master->SpawnCell(pos, true);
        else
            master->_cellsToMake.push_back(pos);
    };
    Vector3 c = transform()->position();
    for (int i = 0; i < NB_FIELD_CELLS_SIDE; ++i)
        for (int j = 0; j < NB_FIELD_CELLS_SIDE; ++j) spawn(Vector3(c.x - 2 + i, 0, c.z - 2 + j));
    for (Field* n : _connectedFields) {
        if (!n->_parentParcel || n->_parentParcel->IsLocked) continue;
        if (std::find(n->_connectedTo.begin(), n->_connectedTo.end(), this) != n->_connectedTo.end()) continue;
        _connectedTo.push_back(n);
        n->_connectedTo.push_back(this);
        Vector3 np = n->transform()->position();
        Vector3 d = (c - np).normalized();
        Vector3 across(-d.z, d.y, d.x);
        for (int i = 0; i < NB_FIELD_CELLS_SIDE; ++i) spawn(np + d * 3.0f + across * static_cast<float>(i - 2));
    }
    if (!fromInit) master->MakeWaitingCells(CellsLeftThisFrame());
}

void Field::MakeWaitingCells(size_t most) {
    size_t n = std::min(most, _cellsToMake.size());
    if (n == 0) return;
    std::vector<Vector3> now(_cellsToMake.begin(), _cellsToMake.begin() + static_cast<std::ptrdiff_t>(n));
    _cellsToMake.erase(_cellsToMake.begin(), _cellsToMake.begin() + static_cast<std::ptrdiff_t>(n));
    for (const Vector3& pos : now) SpawnCell(pos, false);
    CountCellsMade(n);
}

FieldCell* Field::SpawnCell(const Vector3& pos, bool fromInit) {
    GameObject* tpl = FieldCellPrefab.get();
    if (!tpl) return nullptr;
    GameObject* go = GameObject::Instantiate(tpl, transform());
    go->transform()->SetPosition(pos);
    FieldCell* cell = go->GetComponent<FieldCell>();
    if (!cell) return nullptr;
    if (!fromInit) {
        float delay = 0;
        if (WorldController* wc = WorldController::Instance(); wc && wc->FarmerRoot)
            delay = (wc->FarmerRoot->position() - pos).magnitude() * 0.125f;
        go->transform()->SetPosition(pos + Vector3(0, 2, 0));
        go->transform()->SetLocalScale(Vector3::one() * 0.01f);
        DOMove(go->transform(), pos, 0.3f).SetDelay(delay).SetLink(go);
        DOScale(go->transform(), 1.0f, 0.25f).SetEase(Ease::OutQuad).SetDelay(delay).SetLink(go);
    }
    cell->BindToField(this);
    cell->ChangeState(_fieldState, false, false, nullptr, true, true);
    return cell;
}

int Field::GetIncompleteCells() {
    MakeWaitingCells();
    int n = 0;
    for (FieldCell* c : FieldCells)
        if (c->CurrentState() == _fieldState) ++n;
    return n;
}

void Field::OnCellStateChanged(FieldCell* cell, bool isPlayer) {
    int n = GetIncompleteCells();
    if (n == 0) {
        _fieldState = Next(_fieldState);
        SaveStage();
        // The farmer has just finished sowing or harvesting the field: a break of play.
        if (isPlayer && _fieldState != State::Harvest)
            if (GameController* gc = GameController::Instance()) gc->CheckAdEvents();
        return;
    }
    if (n <= STATE_TOLERANCE && _fieldState != State::Harvest) CompleteState(_fieldState, false);
}

void Field::CompleteState(State state, bool force) {
    MakeWaitingCells();
    for (size_t i = 0; i < FieldCells.size(); ++i) {
        FieldCell* c = FieldCells[i];
        if (!force && (!c->ParentField() || c->CurrentState() != state)) continue;
        c->Upgrade(nullptr);
    }
}

FieldSave* Field::ThisFieldSave() {
    FarmSave* save = GameController::GameSave();
    WorldController* wc = WorldController::Instance();
    if (!save || !wc) return nullptr;
    WorldSave* ws = save->GetWorldSave(wc->CurrentWorldIndex, true);
    // Looked up by name every time: the record list grows as fields are met, so a kept pointer could go
    // stale.
    FieldSave* found = nullptr;
    for (FieldSave& f : ws->Fields)
        if (f.Name == gameObject()->name()) found = &f;
    if (!found) {
        ws->Fields.emplace_back(gameObject()->name(), static_cast<int>(_fieldState));
        found = &ws->Fields.back();
    }
    return found;
}

void Field::SaveStage() {
    // Every field of the group keeps the stage, so the group reloads with it whichever field leads.
    std::unordered_set<Field*> visited;
    std::function<void(Field*)> visit = [&](Field* f) {
        if (!f || visited.count(f) || !f->_parentParcel || f->_parentParcel->IsLocked) return;
        visited.insert(f);
        f->_fieldState = _fieldState;
        if (FieldSave* s = f->ThisFieldSave()) s->State = static_cast<int>(_fieldState);
        for (Field* n : f->_connectedFields) visit(n);
    };
    visit(this);
}

FieldCell* Field::GetClosestFieldCellToPos(const Vector3& pos, bool searchForNotCultivated) {
    MakeWaitingCells();
    FieldCell* best = nullptr;
    float bestD = 2.0f;
    for (FieldCell* c : FieldCells) {
        if (searchForNotCultivated && c->CurrentState() != _fieldState) continue;
        Vector3 p = c->transform()->position();
        float dx = p.x - pos.x, dz = p.z - pos.z, d = dx * dx + dz * dz;
        if (d < bestD) bestD = d, best = c;
    }
    return best;
}

// ---- the sign ----

void Field::Update() {
    if (HasCellsToMake()) MakeWaitingCells(CellsLeftThisFrame());
    if (!_parentParcel || _parentParcel->IsLocked) return;
    GameController* gc = GameController::Instance();
    PlayerController* farmer = gc ? gc->Player.get() : nullptr;
    if (!farmer) return;
    float d = (farmer->transform()->position() - transform()->position()).sqrMagnitude();
    if (SignWanted(d, farmer->CurrentField.get() == this))
        ShowFieldSign();
    else
        HideFieldSign();
}

void Field::OnDisable() { HideFieldSign(); }

// The sign is the HUD's; without a HUD there is nothing to show.
void Field::ShowFieldSign() {
    if (_sign || FieldCells.empty() || HasCellsToMake()) return;
    if (TutoManager* tuto = TutoManager::Instance(); tuto && tuto->IsInTutorial()) return;
    // The sign keeps the point it is made at: cells still dropping in (a parcel just bought) would set it
    // in the air.
    for (FieldCell* c : FieldCells)
        if (Tweens::IsTweening(c->transform())) return;
    if (UIController* ui = UIController::Instance()) _sign = ui->ShowSign(this);
}

FieldSign* Field::Sign() const { return _sign.get(); }

// Asked every frame while the sign should go: the sign fades out once and is gone 0.3 s after the first
// call; a new one can be made only then.
void Field::HideFieldSign() {
    if (FieldSign* sign = _sign.get()) sign->Destroy();
}

Vector3 Field::GetSignPosition() const {
    if (FieldCells.empty() && _cellsToMake.empty()) return transform()->position();
    Vector3 sum;
    for (FieldCell* c : FieldCells) sum = sum + c->transform()->position();
    // A cell still to make counts where it will start its drop.
    for (const Vector3& p : _cellsToMake) sum = sum + p + Vector3(0, 2, 0);
    return sum / static_cast<float>(FieldCells.size() + _cellsToMake.size());
}

}  // namespace farm
