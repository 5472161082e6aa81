# Shared by the packaging checks: failure reporting and the skip code ctest recognises.

# ctest reports a test that exits with this code as skipped (SKIP_RETURN_CODE).
readonly SKIP=77

fail()
{
    echo "FAIL: $*" >&2
    exit 1
}

# The application icon sizes drawn by tools/skin_generator.
readonly ICON_SIDES="16 22 24 32 48 64 128 256 512"
