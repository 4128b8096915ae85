#!/usr/bin/env bash
# Fails when the shared library exports a symbol of ours outside the public API: the facade, the
# C API, the control and the host interfaces, the property table, the one error type. Instances of
# standard templates over our types are vague linkage, not API, and are not counted.
set -euo pipefail
library=$1
exports=$(nm -DC --defined-only "$library" | cut -d' ' -f3- | sed 's/(.*//' | grep -E '^((typeinfo|typeinfo name|vtable|VTT|guard variable) for )?quorvel' | sort -u)
for needed in quorvel_symbol_new quorvel::Symbol::Save quorvel::BarCode::RebuildBarcode "typeinfo for quorvel::Error"; do
  grep -qxF "$needed" <<<"$exports" || { echo "$library does not export $needed"; exit 1; }
done
public='^((typeinfo|typeinfo name|vtable) for )?(quorvel_[a-z0-9_]+'
public+='|quorvel::(Symbol|Error|BarCode|DemoInput|Styles|FindStyle|FindStyleByName|ClosestStyles|EnumConstants|FindProperty|ParsePropertyValue|Properties|ReadPropertyByName|RequireProperty|WritePropertyByName)'
public+='|quorvel::platform::(EventName|TwipsPerRealUnit|SameStoredValue|CairoSurface|CreateControlSurface|CreateMeasuringBox|JsonPropertyStore|PrinterSurface|PrintTargetForPath|HostColourToRgb|RgbToHostColour|Clipboard|ControlHost|HostedControl|PropertyNotifier|PropertyStore|Surface|WindowSurface))\b'
internal=$(grep -Ev "$public" <<<"$exports" || true)
if [[ -n $internal ]]; then
  echo "$library exports internals:"
  echo "$internal"
  exit 1
fi
echo "ok: $(wc -l <<<"$exports") public symbols"
