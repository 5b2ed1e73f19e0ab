# Fails when a layer includes a layer above it, when a layer below the windows includes Qt, or
# when an include climbs out of its folder.
# Run as: cmake -DSOURCE_DIR=<checkout> -P CheckLayering.cmake

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR not set")
endif()

set(violations "")

# Collects every include line in the C++ files under `folder` whose target matches `pattern`,
# unless it also matches the optional fourth argument (what the rule still allows).
function(find_includes folder pattern reason)
  set(allowed "${ARGV3}")
  file(GLOB_RECURSE files "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](${pattern})")
    foreach(line IN LISTS lines)
      if(allowed AND line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"](${allowed})")
        continue()
      endif()
      file(RELATIVE_PATH relative "${SOURCE_DIR}" "${file}")
      string(STRIP "${line}" line)
      list(APPEND violations "${relative}: ${line} (${reason})")
    endforeach()
  endforeach()
  set(violations "${violations}" PARENT_SCOPE)
endfunction()

# Qt stays above these layers, so the command-line tools and the engine build without it.
set(qt_pattern "Q[A-Za-z]+>|Qt[A-Za-z]*/|qt[a-z]*/")
foreach(folder engine legacy platform/os platform/db korvane/data)
  find_includes(${folder} "${qt_pattern}" "Qt above the windows only")
endforeach()
# Korvane's data modules and vault commands sit below its windows.
find_includes(korvane/data "(platform/ui/|korvane/|migrava/)" "the data sit below the windows"
              "korvane/data/")

# The engine's layers from the bottom up; each may include only the layers below it:
#   errors < crypto < storage < btree < records < index < api
# and sql beside the storage stack, on errors alone. Only api uses the dataset framework.
find_includes(engine/errors "engine/(crypto|storage|btree|records|index|sql|api)/"
              "errors is the bottom layer")
find_includes(engine/crypto "engine/(storage|btree|records|index|sql|api)/"
              "crypto knows ciphers, keys and checksums only")
find_includes(engine/storage "engine/(btree|records|index|sql|api)/"
              "storage knows pages and files only")
find_includes(engine/btree "engine/(records|index|sql|api)/" "the B+-tree knows pages only")
find_includes(engine/records "engine/(index|sql|api)/" "records sit below the indexes")
find_includes(engine/index "engine/(sql|api)/" "indexes sit below the query layers")
find_includes(engine/sql "engine/(crypto|storage|btree|records|index|api)/"
              "sql works on its own table interface")
foreach(folder errors crypto storage btree records index sql)
  find_includes(engine/${folder} "platform/db/" "only api uses the dataset framework")
endforeach()

# Below the programs: the engine, the legacy layer and the platform's dataset and OS layers
# include neither the windows nor the programs, nor a layer above their own.
set(programs "platform/ui/|korvane/|migrava/|tools/")
find_includes(engine "(${programs}|legacy/)" "the engine sits below the programs")
find_includes(legacy "(${programs}|engine/)" "the legacy layer sits below the programs")
find_includes(platform/db "(${programs}|engine/|legacy/)" "datasets sit below the engines")
find_includes(platform/os "(${programs}|platform/db/|engine/|legacy/)"
              "the OS layer is the bottom")

# The programs with windows reach the engine through its api (and its errors) only, whatever
# other folders the engine grows.
foreach(folder korvane migrava platform/ui)
  find_includes(${folder} "engine/" "the programs use the engine's api only"
                "engine/(api|errors)/")
endforeach()

# An include that climbs out of its folder would pass every rule above unseen.
foreach(folder engine legacy platform korvane migrava tools)
  find_includes(${folder} "[^>\"]*\\.\\./" "includes name their file from the top of the tree")
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Layering broken:\n  ${text}")
endif()
message(STATUS "Layering holds")
