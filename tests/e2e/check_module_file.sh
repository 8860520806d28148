#!/usr/bin/env bash
# Checks the built module file as the dynamic loader sees it:
#   - its dynamic symbol table defines VX_Renderer and nothing else;
#   - it needs the host library and the C and C++ runtimes only;
#   - loading it runs no constructor of its own: .init_array holds at most
#     the toolchain's frame_dummy entry (and, in sanitizer builds, the
#     sanitizer's per-file registration routines), and there is no .ctors.
#
# usage: check_module_file.sh MODULE [SANITIZERS]
#   SANITIZERS is the build's sanitizer list (e.g. address,undefined), whose
#   runtime libraries and registration routines are allowed as well.
# NM, OBJDUMP and READELF name the build's binary tools (those of the target
# in a cross build); MACHINE, when set, the processor (x86_64, aarch64,
# s390x) the file must be built for.
set -euo pipefail
nm=${NM:-nm}
objdump=${OBJDUMP:-objdump}
readelf=${READELF:-readelf}

module=$1
sanitizers=${2:-}
failures=0
fail() {
  echo "$module: $*" >&2
  failures=$((failures + 1))
}

# The target.
if [ -n "${MACHINE:-}" ]; then
  case "$MACHINE" in
    x86_64 | AMD64) machine='Advanced Micro Devices X86-64' ;;
    aarch64 | arm64) machine='AArch64' ;;
    s390x) machine='IBM S/390' ;;
    *) machine='' ;;
  esac
  built_for=$("$readelf" -hW "$module" | sed -n 's/^ *Machine: *//p')
  [ -z "$machine" ] || [ "$built_for" = "$machine" ] || fail "is built for $built_for, not $MACHINE"
fi

# Exported symbols.
defined=$("$nm" -D --defined-only "$module" | awk '{ print $2 " " $3 }')
if [ "$defined" != "T VX_Renderer" ]; then
  fail "defines dynamic symbols other than the function VX_Renderer:"$'\n'"$defined"
fi

# Needed libraries.
allowed_needed='libvexa10\.so\.10|libstdc\+\+\.so\.6|libm\.so\.6|libgcc_s\.so\.1|libc\.so\.6'
allowed_constructors='frame_dummy'
case ",$sanitizers," in *,address,*) allowed_needed+='|libasan\.so\.[0-9]+'
                                     allowed_constructors+='|_sub_I_00099_[0-9]+|asan\.module_ctor' ;; esac
case ",$sanitizers," in *,undefined,*) allowed_needed+='|libubsan\.so\.[0-9]+' ;; esac
case ",$sanitizers," in *,thread,*) allowed_needed+='|libtsan\.so\.[0-9]+'
                                    allowed_constructors+='|tsan\.module_ctor' ;; esac
needed=$("$readelf" -dW "$module" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
grep -qx 'libvexa10\.so\.10' <<<"$needed" || fail "does not need the host library libvexa10.so.10"
while read -r library; do
  [ -z "$library" ] && continue
  grep -Eqx "$allowed_needed" <<<"$library" || fail "needs $library"
done <<<"$needed"

# Load-time constructors.
if "$objdump" -h "$module" | awk '{ print $2 }' | grep -qx '\.ctors'; then
  fail "has a .ctors section"
fi
read -r init_size init_address < <("$objdump" -h "$module" | awk '$2 == ".init_array" { print $3, $4 }') || true
if [ -n "${init_size:-}" ]; then
  first=$((16#$init_address))
  last=$((first + 16#$init_size))
  # Each entry is a pointer the loader fills from a relocation: a relative
  # one carries the target address, a symbolic one names the target.
  entries=0
  while read -r offset type rest; do
    [[ $offset =~ ^[0-9a-f]{8,16}$ ]] || continue
    where=$((16#$offset))
    ((where >= first && where < last)) || continue
    entries=$((entries + 1))
    if [[ $type == *_RELATIVE ]]; then
      target=$(printf '%016x' $((16#$rest)))
      # awk reads to the end: leaving early would end nm with SIGPIPE, which
      # pipefail turns into a failure of the whole check.
      name=$("$nm" "$module" | awk -v t="$target" '$1 == t && $2 ~ /^[tT]$/ && !found { print $3; found = 1 }')
    else
      name=$(awk '{ print $2 }' <<<"$rest")
      name=${name%%+*}
    fi
    grep -Eqx "$allowed_constructors" <<<"${name:-?}" || fail "runs ${name:-an unnamed routine} at load time"
  done < <("$readelf" -rW "$module" | awk '{ print $1, $3, $4, $5 }')
  frame_dummies=$("$nm" "$module" | grep -c ' frame_dummy$' || true)
  ((frame_dummies <= 1)) || fail "has $frame_dummies frame_dummy routines"
  ((entries * 8 == 16#$init_size)) || fail ".init_array has $((16#$init_size / 8)) entries, $entries of them relocated"
fi

if ((failures)); then
  exit 1
fi
echo "$module: ${built_for:+$built_for, }exports VX_Renderer alone, needs only: $(tr '\n' ' ' <<<"$needed")"
