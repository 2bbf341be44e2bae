// Invented people for the illustrative outer rings; one list per ring, all names distinct.
export const sampleNamePools: readonly (readonly string[])[] = [
  ['罗俊', '韩雪', '邹宁', '苏晴', '秦朗', '白露', '程远', '葛岚'],
  ['冯玥', '蒋川', '沈悦', '彭博', '汤颖', '袁野', '石磊', '崔瑶'],
  ['邵峰', '魏琳', '贺晨', '柯然', '尹航', '钱溪'],
  ['庞杰', '龚雯', '卢楠', '毛毅', '任沁', '谭越'],
  ['薛凯', '严萌', '姜澜', '施宇'],
];

/** The pool of the given ring (degree 2 to 6). */
export function sampleNamesFor(degree: number): readonly string[] {
  return sampleNamePools[degree - 2] ?? [];
}
