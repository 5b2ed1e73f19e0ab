# Records, record pages and the record manager of a table.
add_library(korvane_engine_records STATIC
  ${CMAKE_CURRENT_LIST_DIR}/DefinitionsCheck.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FieldTypes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecordLayout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecordPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecordManager.cpp
)
target_include_directories(korvane_engine_records PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(korvane_engine_records PUBLIC korvane_engine_btree korvane_os)
