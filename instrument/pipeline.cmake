# vantrix_pipeline: the GUI-free receive pipeline of the instrument window and its small interfaces
# (no Qt). The Qt files of this folder belong to gui.cmake.
add_library(vantrix_pipeline STATIC
  ${CMAKE_CURRENT_LIST_DIR}/CReceivePipeline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CCommPipelinePort.cpp)
vantrix_warnings(vantrix_pipeline)
target_include_directories(vantrix_pipeline PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(vantrix_pipeline PUBLIC
  $<TARGET_NAME_IF_EXISTS:vantrix_script>
  $<TARGET_NAME_IF_EXISTS:vantrix_comm>
  $<TARGET_NAME_IF_EXISTS:vantrix_records>
  $<TARGET_NAME_IF_EXISTS:vantrix_res>)
