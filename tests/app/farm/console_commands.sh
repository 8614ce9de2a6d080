#!/usr/bin/env bash
# Runs every debug command of the farm controller's table once through `farm --console --exec` and checks
# that none is unknown, none fails and the log holds no error line.
set -euo pipefail
farm=$1
COMMANDS=(
  "StartTrialPack"
  "CloudSave"
  "CloudSynch"
  "CheckInbox"
  "ResetAnimalTrial"
  "SpawnSpecialAnimal true"
  "TryShowRecapPopUp"
  "TestOnPause false"
  "SetCurrency 5 2"
  "SetSimpleCharacter #FF0000"
  "AddHC 50"
  "AddToInventory WheatData 3"
  "UnlockAllSkins"
  "SetAllWorkersSkin Cowboy"
  "ShowStarterPackPopup"
  "TryToPromptCloudSave"
  "HideUI true"
  "StartRain"
  "ResetSuperFarmer"
  "GetCrop Wheat 3"
  "ToggleSigns false"
  "EnableMiniGames false"
  "SetHatVisible false"
  "TriggerHaptics Success"
  "ResetMiniGamesCountdown"
  "GrowSection true"
  "CleanSection"
  "TryShowRating"
  "ComputeStuffETA"
  "SetPet Cat"
  "ShowSkinDiorama Cowboy"
  "CloseSkinDiorama"
  "TestSpawnDiamond 3 false"
  "SetBarnsFull 0.5"
  "MaxAllBarns"
  "RefreshCheapestParcel"
  # Last: it starts the farm again from a new save.
  "ResetSave"
)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
args=()
ran=0
for entry in "${COMMANDS[@]}"; do
  args+=(--exec "$entry")
  ran=$((ran + 1))
done
mkdir -p "$work/data"
set +e
"$farm" --headless --frames 600 --data-dir "$work/data" --console "${args[@]}" >"$work/out" 2>"$work/err"
code=$?
set -e
if [ $code -ne 0 ] || grep -q "Unknown command" "$work/out" "$work/err"; then
  echo "console commands exited $code:"; cat "$work/err"; exit 1
fi
if grep -E '^[^ ]+ (Error|Exception) ' "$work/data/farm.log"; then echo "errors in the log"; exit 1; fi
echo "console commands: $ran run, ok"
