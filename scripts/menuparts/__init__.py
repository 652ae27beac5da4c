# The menu interface's writer parts: each module adds its own screens and prefabs to what
# scripts/make-menu-interface writes, using the script's own helpers (handed over by `use`).
