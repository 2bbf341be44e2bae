// A realistic local database for the large-network benchmark: Chinese names, companies, cities
// and tags, strengths and last contacts spread out, one contact in ten a client (客户).
import Database from 'better-sqlite3';

const surnames = '王李张刘陈杨赵黄周吴徐孙胡朱高林何郭马罗梁宋郑谢韩唐冯于董萧程曹袁邓许傅沈曾彭吕';
const given = [
  '伟',
  '芳',
  '娜',
  '敏',
  '静',
  '丽',
  '强',
  '磊',
  '军',
  '洋',
  '勇',
  '艳',
  '杰',
  '娟',
  '涛',
  '明',
  '超',
  '秀英',
  '霞',
  '平',
  '刚',
  '桂英',
  '华',
  '玉兰',
  '萍',
  '鹏',
  '辉',
  '子涵',
  '浩然',
  '梓萱',
];
const companies = [
  '星河科技',
  '远景资本',
  '蓝湾设计',
  '青木咨询',
  '北辰医疗',
  '云帆教育',
  '启明律所',
  '华章传媒',
  '中科智能',
  '长风物流',
];
const roles = ['产品经理', '创始人', '投资经理', '工程师', '设计总监', '销售总监', '律师', '医生', '运营', '顾问'];
const industries = ['互联网', '投资', '设计', '咨询', '医疗', '教育', '法律', '传媒', '人工智能', '物流'];
const cities = ['北京', '上海', '深圳', '杭州', '广州', '成都', '南京', '武汉'];
const tags = ['AI、投资', '跑步', '咖啡', '出海', '融资', '招聘', '', '读书'];
export const categoryNames = ['客户', '同事', '朋友', '同学', '投资人', '家人', '导师', '伙伴'];
const colors = ['#e0504f', '#d48a20', '#34c759', '#4aa3df', '#5856d6', '#af52de', '#ff2d55', '#5ac8fa'];

/** Seeds `count` contacts of `owner` into the app's database (tables made by the app). */
export function seedNetwork(file, owner, count) {
  const db = new Database(file);
  const now = Date.now();
  const stamp = new Date(now).toISOString();
  const cat =
    db.prepare(`INSERT INTO rel_categories (id, user_id, name, color, sort, preset_key, created_at, updated_at, synced)
    VALUES (?, ?, ?, ?, ?, '', ?, ?, 0)`);
  const insert =
    db.prepare(`INSERT INTO contacts (id, user_id, name, role, company, industry, city, phone, email, notes,
      resource_tags, strength, last_contact_at, interaction_count, category_id, is_demo, created_at, updated_at, synced)
    VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, 0)`);
  const rem = db.prepare(
    'INSERT INTO reminders (contact_id, user_id, frequency_days, enabled, updated_at, synced) VALUES (?, ?, 30, 1, ?, 0)',
  );
  db.transaction(() => {
    categoryNames.forEach((name, i) => cat.run(`bench-cat-${i}`, owner, name, colors[i], i + 1, stamp, stamp));
    for (let i = 0; i < count; i++) {
      const id = `00000000-0000-4000-8000-${String(i).padStart(12, '0')}`;
      const name = surnames[(i * 7) % surnames.length] + given[(i * 13) % given.length];
      // 客户 (the first category) holds one contact in ten; the rest spread over the others or none.
      const category = i % 10 === 0 ? 'bench-cat-0' : i % 3 === 0 ? null : `bench-cat-${1 + (i % 7)}`;
      const last = i % 9 === 4 ? null : new Date(now - ((i * 37) % 200) * 86_400_000).toISOString();
      insert.run(
        id,
        owner,
        name,
        roles[i % roles.length],
        companies[(i * 3) % companies.length],
        industries[i % industries.length],
        cities[i % cities.length],
        `138${String(i).padStart(8, '0')}`,
        `p${i}@example.cn`,
        '在年会上认识，喜欢喝茶。',
        tags[i % tags.length],
        100 - ((i * 53) % 100),
        last,
        (i * 7) % 45,
        category,
        stamp,
        stamp,
      );
      if (i % 4 === 0) rem.run(id, owner, stamp);
    }
  })();
  db.close();
}
